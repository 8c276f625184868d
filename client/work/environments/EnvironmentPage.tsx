import { useLocation, useParams } from 'react-router';
import { NotFoundPage } from '../../core/boot/NotFoundPage';
import { useEnterpriseContext } from '../../core/enterprise/enterprise-context';
import { CentredSpinner } from '../../core/ui/Spinner';
import { SectionsBoard } from '../sections/SectionsBoard';
import { VIEW_ROUTES } from '../views/view-service';
import { useEnvironment } from './environment-context';
import { frameControls } from './environment-frame-rules';
import { EnvironmentFrame } from './EnvironmentFrame';
import { environmentUuidInPath } from './route-resolution';

const VIEWS: ReadonlySet<string> = new Set(Object.values(VIEW_ROUTES));

/**
 * An environment's view (`/c/{company}/e/{environment}/{k|list|calendar|graphics}`): the frame
 * around the sections as columns, which every view shows until its own screen exists.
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
  return (
    <EnvironmentFrame environment={environment} companyUuid={enterprise.uuid} view={view}>
      <SectionsBoard
        key={environment.id}
        environmentId={environment.id}
        companyId={enterprise.id}
        editable={frameControls(environment).changeStructure}
      />
    </EnvironmentFrame>
  );
}
