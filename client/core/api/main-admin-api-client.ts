import { buildSettings } from '../config/build-settings';
import { AdminApiClient } from './admin-api-client';

/** The staff panel's client of the page; the staff session owner sets its `onUnauthorized`. */
export const adminApiClient = new AdminApiClient({
  baseURL: buildSettings.apiBaseUrl,
  storage: window.localStorage,
});
