import axios from 'axios';
import { buildSettings } from '../config/build-settings';

/**
 * The one HTTP client of the page. Every service wrapper sends through it, so that what applies to
 * all requests (auth, scope headers, the socket id, expired-session handling) is added here once.
 */
export const httpClient = axios.create({
  baseURL: buildSettings.apiBaseUrl,
  headers: { Accept: 'application/json' },
});
