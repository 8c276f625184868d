/** The version this client reports to the service (header `X-App-Version`). */
export const APP_VERSION = '1.0.34';
