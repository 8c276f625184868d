import { lazyScreen } from './lazy-screen';

/** Every screen in its own module, loaded the first time its route is entered. */
export const LoginPage = lazyScreen(
  () => import('../session/screens/LoginPage'),
  (m) => m.LoginPage,
);
export const RecoverAccountPage = lazyScreen(
  () => import('../session/screens/RecoverAccountPage'),
  (m) => m.RecoverAccountPage,
);
export const SignUpPage = lazyScreen(
  () => import('../session/screens/SignUpPage'),
  (m) => m.SignUpPage,
);
export const SignUpInvitePage = lazyScreen(
  () => import('../session/screens/SignUpInvitePage'),
  (m) => m.SignUpInvitePage,
);
export const ForgotPasswordPage = lazyScreen(
  () => import('../session/screens/ForgotPasswordPage'),
  (m) => m.ForgotPasswordPage,
);
export const ResetPasswordPage = lazyScreen(
  () => import('../session/screens/ResetPasswordPage'),
  (m) => m.ResetPasswordPage,
);
export const EmailVerifiedPage = lazyScreen(
  () => import('../session/screens/EmailVerifiedPage'),
  (m) => m.EmailVerifiedPage,
);
export const VerifyEmailPage = lazyScreen(
  () => import('../session/screens/VerifyEmailPage'),
  (m) => m.VerifyEmailPage,
);
export const AdminLoginPage = lazyScreen(
  () => import('../session/staff/AdminLoginPage'),
  (m) => m.AdminLoginPage,
);
export const StaffHomePage = lazyScreen(
  () => import('../session/staff/StaffHomePage'),
  (m) => m.StaffHomePage,
);
export const HomeLoadScreen = lazyScreen(
  () => import('../enterprise/HomeLoadScreen'),
  (m) => m.HomeLoadScreen,
);
export const NoCompanyPage = lazyScreen(
  () => import('../enterprise/NoCompanyPage'),
  (m) => m.NoCompanyPage,
);
export const CompanyHomePage = lazyScreen(
  () => import('../home/CompanyHomePage'),
  (m) => m.CompanyHomePage,
);
export const OnboardingPlaceholder = lazyScreen(
  () => import('../onboarding/OnboardingPlaceholder'),
  (m) => m.OnboardingPlaceholder,
);
export const SidebarLayout = lazyScreen(
  () => import('../shell/SidebarLayout'),
  (m) => m.SidebarLayout,
);
export const MainLayout = lazyScreen(
  () => import('../shell/MainLayout'),
  (m) => m.MainLayout,
);
export const PendingScreen = lazyScreen(
  () => import('./PendingScreen'),
  (m) => m.PendingScreen,
);
export const ServiceStatusScreen = lazyScreen(
  () => import('../health/ServiceStatusScreen'),
  (m) => m.ServiceStatusScreen,
);
export const NotFoundPage = lazyScreen(
  () => import('./NotFoundPage'),
  (m) => m.NotFoundPage,
);
