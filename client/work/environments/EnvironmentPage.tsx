import { useLocation, useParams } from 'react-router';
import { NotFoundPage } from '../../core/boot/NotFoundPage';
import { useEnterpriseContext } from '../../core/enterprise/enterprise-context';
import { CentredSpinner } from '../../core/ui/Spinner';
import { SectionList } from '../items/list/SectionList';
import { SectionsBoard } from '../sections/SectionsBoard';
import { VIEW_ROUTES } from '../views/view-service';
import { useEnvironment } from './environment-context';
import { frameControls } from './environment-frame-rules';
import { EnvironmentFrame } from './EnvironmentFrame';
import { environmentUuidInPath } from './route-resolution';

const VIEWS: ReadonlySet<string> = new Set(Object.values(VIEW_ROUTES));
/** The views that show the items grouped by section until their own screens exist. */
const ITEM_LIST_VIEWS: ReadonlySet<string> = new Set(['k', 'list']);

/**
 * An environment's view (`/c/{company}/e/{environment}/{k|list|calendar|graphics}`): the frame
 * around the sections as columns (the board keeps them for their structure) and, at `k` and
 * `list`, the items grouped by section, until each view has its own screen.
 */
export function EnvironmentPage() {
  const { view = 'k' } = useParams();
  const { pathname } = useLocation();
  const { enterprise } = useEnterpriseContext();
  const { environment } = useEnvironment();
  if (!VIEWS.has(view)) return <NotFoundPage />;
  // The owner resolves the address; until its environment is there the page waits.
  if (!enterprise || environment?.uuid !== environmentUuidInPath(pathname)) {
    return <CentredSpinner />;
  }
  const board = (
    <SectionsBoard
      key={environment.id}
      environmentId={environment.id}
      companyId={enterprise.id}
      editable={frameControls(environment).changeStructure}
    />
  );
  return (
    <EnvironmentFrame environment={environment} companyUuid={enterprise.uuid} view={view}>
      {ITEM_LIST_VIEWS.has(view) ? (
        <div className="flex h-full min-h-0 flex-col">
          {view === 'k' && <div className="shrink-0">{board}</div>}
          <div className="min-h-0 flex-1">
            <SectionList key={environment.id} environment={environment} companyId={enterprise.id} />
          </div>
        </div>
      ) : (
        board
      )}
    </EnvironmentFrame>
  );
}
