import type { RouteObject } from 'react-router';
import { RequireAuth } from '../session/guards/RequireAuth';
import { RequireVerifiedEmail } from '../session/guards/RequireVerifiedEmail';
import { RequireStaff } from '../session/staff/RequireStaff';
import {
  AdminLoginPage,
  EmailVerifiedPage,
  ForgotPasswordPage,
  LoginPage,
  NotFoundPage,
  RecoverAccountPage,
  ResetPasswordPage,
  ServiceStatusScreen,
  SignedInHomePage,
  SignUpInvitePage,
  SignUpPage,
  StaffHomePage,
  VerifyEmailPage,
} from './screens';

/** The address table: public screens, the staff panel, then the signed-in screens by guard. */
export const appRoutes: RouteObject[] = [
  { path: '/admin/login', element: <AdminLoginPage /> },
  {
    path: '/admin',
    element: <RequireStaff />,
    children: [
      { index: true, element: <StaffHomePage /> },
      { path: '*', element: <StaffHomePage /> },
    ],
  },
  { path: '/login', element: <LoginPage /> },
  { path: '/login/:enterprise_uuid', element: <LoginPage /> },
  { path: '/recover-account/:uuid/:token', element: <RecoverAccountPage /> },
  { path: '/sign-up', element: <SignUpPage /> },
  { path: '/sign-up/invite/:uuid', element: <SignUpInvitePage /> },
  { path: '/forgot-password', element: <ForgotPasswordPage /> },
  { path: '/reset-password', element: <ResetPasswordPage /> },
  { path: '/email-verified', element: <EmailVerifiedPage /> },
  // The service check of the first builds, kept for diagnosing a desktop install.
  { path: '/status', element: <ServiceStatusScreen /> },
  {
    element: <RequireAuth />,
    children: [
      { path: '/verify-email', element: <VerifyEmailPage /> },
      {
        element: <RequireVerifiedEmail />,
        children: [{ path: '/', element: <SignedInHomePage /> }],
      },
    ],
  },
  { path: '*', element: <NotFoundPage /> },
];
