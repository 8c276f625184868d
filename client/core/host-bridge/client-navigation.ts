/**
 * Navigation for code outside the screens (host events, link interception, opening links): the
 * router's navigate, registered by the owner that lives inside the router.
 */
type Navigate = (to: string | number) => void;

let current: Navigate | null = null;

/** Registers the router's navigate; returns the function that withdraws it. */
export function setClientNavigator(navigate: Navigate): () => void {
  current = navigate;
  return () => {
    if (current === navigate) current = null;
  };
}

/** Navigates inside the client (a path, or a step in the history); false before the router runs. */
export function navigateInClient(to: string | number): boolean {
  if (!current) return false;
  current(to);
  return true;
}
