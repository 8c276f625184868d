interface ImportMetaEnv {
  /** The page where browsers download the desktop application. */
  readonly VITE_DESKTOP_DOWNLOAD_URL?: string;
}
