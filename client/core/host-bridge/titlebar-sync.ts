import './titlebar.css';
import { setTitlebarColor, type TitlebarColor } from './host-commands';
import { isDarkRoot, parseRgbColor } from './titlebar-color';

export interface TitlebarSyncDeps {
  readonly root: HTMLElement;
  /** The resolved colour text of `--titlebar-color` ("rgb(…)"). */
  readonly resolveColor: () => string;
  readonly requestFrame: (callback: () => void) => number;
  readonly cancelFrame: (handle: number) => void;
  readonly send: (color: TitlebarColor) => void;
}

/**
 * Keeps the window's title bar in the page's colours: on start and on every change of the root's
 * classes, in the next frame, send the resolved `--titlebar-color` and whether the page is dark.
 */
export function startTitlebarSync(deps: TitlebarSyncDeps): () => void {
  let frame: number | null = null;
  const sync = () => {
    frame = null;
    const rgb = parseRgbColor(deps.resolveColor());
    if (rgb) deps.send({ ...rgb, dark: isDarkRoot(deps.root.classList) });
  };
  const schedule = () => {
    if (frame !== null) deps.cancelFrame(frame);
    frame = deps.requestFrame(sync);
  };
  const observer = new MutationObserver(schedule);
  observer.observe(deps.root, { attributes: true, attributeFilter: ['class'] });
  schedule();
  return () => {
    observer.disconnect();
    if (frame !== null) deps.cancelFrame(frame);
  };
}

/** The hidden element whose text colour is the variable, so that the engine resolves it. */
function colourProbe(doc: Document): { resolve: () => string; remove: () => void } {
  const probe = doc.createElement('span');
  probe.setAttribute('aria-hidden', 'true');
  probe.style.cssText =
    'position:absolute;width:0;height:0;overflow:hidden;visibility:hidden;color:var(--titlebar-color)';
  doc.body.appendChild(probe);
  return {
    resolve: () => getComputedStyle(probe).color,
    remove: () => {
      probe.remove();
    },
  };
}

/** The title-bar colour sync of the page inside the host. */
export function startPageTitlebarSync(): () => void {
  const probe = colourProbe(document);
  const stop = startTitlebarSync({
    root: document.documentElement,
    resolveColor: probe.resolve,
    requestFrame: (callback) => requestAnimationFrame(callback),
    cancelFrame: (handle) => {
      cancelAnimationFrame(handle);
    },
    send: (color) => {
      void setTitlebarColor(color);
    },
  });
  return () => {
    stop();
    probe.remove();
  };
}
