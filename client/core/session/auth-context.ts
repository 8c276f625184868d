import { createContext, useContext } from 'react';
import type { Credentials, RoleRecord, SignInResult, User } from './auth-types';

export interface AuthContextValue {
  readonly user: User | null;
  readonly token: string | null;
  readonly role: RoleRecord | null;
  readonly permissions: readonly unknown[];
  readonly isAuthenticated: boolean;
  /** True once the session ended in this page: the guards then send to plain sign-in. */
  readonly signedOutHere: boolean;
  /** True on success, false for wrong credentials; throws the body when the account can be recovered. */
  readonly loginUser: (credentials: Credentials) => Promise<boolean>;
  readonly loginUserWithToken: (code: string) => Promise<void>;
  readonly applyAuthSession: (result: SignInResult) => void;
  readonly logoutContext: () => void;
  readonly updateUserContext: (user: User) => void;
  readonly refreshCurrentUser: () => Promise<User | null>;
}

export const AuthContext = createContext<AuthContextValue | null>(null);

export function useAuth(): AuthContextValue {
  const value = useContext(AuthContext);
  if (!value) throw new Error('useAuth must be used within an AuthProvider');
  return value;
}
