import { Navigate, type RouteObject } from 'react-router';
import { EnvironmentDialogsProvider } from '../../work/environments/EnvironmentDialogsProvider';
import { EnterpriseRouteGuard } from '../enterprise/EnterpriseRouteGuard';
import { OwnerOnly } from '../session/guards/OwnerOnly';
import { RequireAuth } from '../session/guards/RequireAuth';
import { RequireCompanyRole } from '../session/guards/RequireCompanyRole';
import { RequireOnboarding } from '../session/guards/RequireOnboarding';
import { RequireVerifiedEmail } from '../session/guards/RequireVerifiedEmail';
import { RequireStaff } from '../session/staff/RequireStaff';
import { lazyScreen, screen } from './lazy-screen';
import { CompanyRedirect, InviteRefRedirect, ProfileEnterpriseRedirect } from './redirects';
import {
  AdminLoginPage,
  CompanyHomePage,
  EmailVerifiedPage,
  ForgotPasswordPage,
  HomeLoadScreen,
  LoginPage,
  MainLayout,
  NoCompanyPage,
  NotFoundPage,
  OnboardingPlaceholder,
  PendingScreen,
  RecoverAccountPage,
  ResetPasswordPage,
  ServiceStatusScreen,
  SidebarLayout,
  SignUpInvitePage,
  SignUpPage,
  StaffHomePage,
  VerifyEmailPage,
} from './screens';

/** The link opener: public, so that a shared link works before sign-in. */
const OpenPage = lazyScreen(
  () => import('../desktop-app/OpenPage'),
  (m) => m.OpenPage,
);

/** A folder's page with its environments. */
const FolderPage = lazyScreen(
  () => import('../../work/folders/FolderPage'),
  (m) => m.FolderPage,
);

/**
 * Screens whose areas arrive later stand here only where guards, redirects, the top bar or the
 * user menu lead to them; each area replaces its entries with its own screens and adds the rest
 * of its routes (trash, environments, folders, items, the grid, ...) on this table.
 */
const pending = () => screen(PendingScreen);

/** The company settings, for everyone but members; two of them for owners only. */
const SETTINGS_PAGES = [
  'information',
  'members',
  'forms',
  'imports',
  'exports',
  'tovu-connect',
  'tovu-connect/:connectionUuid',
  'whatsapp',
  'webhooks',
] as const;
const OWNER_SETTINGS_PAGES = ['workspace', 'danger-zone'] as const;

/** Under `/c/:enterprise_id`, behind the company route guard. */
const companyRoutes: RouteObject[] = [
  { index: true, element: screen(CompanyHomePage) },
  {
    path: 'my-tasks',
    children: [
      { index: true, element: <Navigate to="list" replace /> },
      { path: 'list', element: pending() },
      { path: 'calendar', element: pending() },
    ],
  },
  { path: 'notes', element: pending() },
  {
    path: 'chat',
    children: [
      { index: true, element: pending() },
      {
        path: 'directories',
        children: [{ index: true, element: <Navigate to="people" replace /> }],
      },
      {
        path: ':chat_id',
        children: [{ index: true, element: <Navigate to="messages" replace /> }],
      },
    ],
  },
  { path: 'help', element: pending() },
  {
    path: 'profile',
    children: [
      { path: 'profile-user', element: pending() },
      { path: 'affiliates', element: <CompanyRedirect to="profile/profile-user?tab=affiliates" /> },
      { path: 'password', element: <CompanyRedirect to="profile/profile-user?tab=security" /> },
    ],
  },
  { path: 'language', element: <CompanyRedirect to="profile/profile-user?tab=language" /> },
  { path: 'f/:folder_id', element: screen(FolderPage) },
  {
    element: <RequireCompanyRole />,
    children: [
      {
        path: 'settings',
        children: [
          { index: true, element: <Navigate to="information" replace /> },
          ...SETTINGS_PAGES.map((path) => ({ path, element: pending() })),
          {
            element: <OwnerOnly fallback={screen(NotFoundPage)} />,
            children: OWNER_SETTINGS_PAGES.map((path) => ({ path, element: pending() })),
          },
        ],
      },
      { path: 'profile/profile-enterprise/*', element: <ProfileEnterpriseRedirect /> },
    ],
  },
  { path: '*', element: screen(NotFoundPage) },
];

/** The address table: public screens, the staff panel, then the signed-in screens by guard. */
export const appRoutes: RouteObject[] = [
  { path: '/admin/login', element: screen(AdminLoginPage) },
  {
    path: '/admin',
    element: <RequireStaff />,
    children: [
      { index: true, element: <Navigate to="/admin/dashboard" replace /> },
      { path: 'clientes', element: <Navigate to="/admin/clientes/todos" replace /> },
      {
        path: 'models',
        children: [
          { index: true, element: <Navigate to="/admin/models/categories" replace /> },
          { path: '*', element: screen(StaffHomePage) },
        ],
      },
      { path: '*', element: screen(StaffHomePage) },
    ],
  },
  { path: '/invite-ref/:code', element: <InviteRefRedirect /> },
  { path: '/login', element: screen(LoginPage) },
  { path: '/login/:enterprise_uuid', element: screen(LoginPage) },
  { path: '/recover-account/:uuid/:token', element: screen(RecoverAccountPage) },
  { path: '/sign-up', element: screen(SignUpPage) },
  { path: '/sign-up/invite/:uuid', element: screen(SignUpInvitePage) },
  { path: '/forgot-password', element: screen(ForgotPasswordPage) },
  { path: '/reset-password', element: screen(ResetPasswordPage) },
  { path: '/email-verified', element: screen(EmailVerifiedPage) },
  { path: '/open', element: screen(OpenPage) },
  // The service check of the first builds, kept for diagnosing a desktop install.
  { path: '/status', element: screen(ServiceStatusScreen) },
  {
    element: <RequireAuth />,
    children: [
      { path: '/onboarding', element: screen(OnboardingPlaceholder) },
      { path: '/verify-email', element: screen(VerifyEmailPage) },
      {
        element: <RequireVerifiedEmail />,
        children: [
          {
            element: <RequireOnboarding />,
            children: [
              { path: '/', element: screen(HomeLoadScreen) },
              { path: '/c', element: screen(HomeLoadScreen) },
              {
                element: screen(MainLayout),
                children: [{ path: '/onboarding/enterprise', element: screen(NoCompanyPage) }],
              },
              {
                // The environment dialogs serve the sidebar and the company's screens alike.
                element: (
                  <EnvironmentDialogsProvider>{screen(SidebarLayout)}</EnvironmentDialogsProvider>
                ),
                children: [
                  {
                    path: '/c/:enterprise_id',
                    element: <EnterpriseRouteGuard />,
                    children: companyRoutes,
                  },
                  // Old links without a company work against the selected one.
                  { path: '/language', element: <Navigate to="/" replace /> },
                ],
              },
            ],
          },
        ],
      },
    ],
  },
  { path: '*', element: screen(NotFoundPage) },
];
