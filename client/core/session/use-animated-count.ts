import { useEffect, useRef, useState } from 'react';
import { countAt, countDuration } from './count-animation';

/** The value to show while it animates from the previous target to the new one. */
export function useAnimatedCount(target: number): number {
  const [shown, setShown] = useState(0);
  const shownRef = useRef(0);

  useEffect(() => {
    const from = shownRef.current;
    if (from === target) return;
    const duration = countDuration(from);
    let frame = 0;
    let start: number | null = null;
    const step = (time: number) => {
      start ??= time;
      const elapsed = time - start;
      const value = elapsed >= duration ? target : countAt(from, target, elapsed);
      shownRef.current = value;
      setShown(value);
      if (elapsed < duration) frame = window.requestAnimationFrame(step);
    };
    frame = window.requestAnimationFrame(step);
    return () => {
      window.cancelAnimationFrame(frame);
    };
  }, [target]);

  return shown;
}
