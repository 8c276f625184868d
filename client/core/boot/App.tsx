import { createBrowserRouter, RouterProvider } from 'react-router';
import { CachePersistence } from '../cache/CachePersistence';
import { OfflineGuard } from './OfflineGuard';
import { RootOwners } from './RootOwners';
import { appRoutes } from './routes';

const router = createBrowserRouter([{ element: <RootOwners />, children: appRoutes }]);

/** Cache persistence (restored before reads), the offline guard, then the router and owners. */
export function App() {
  return (
    <CachePersistence>
      <OfflineGuard>
        <RouterProvider router={router} />
      </OfflineGuard>
    </CachePersistence>
  );
}
