/**
 * Whether the latest release is marked critical, asked of the service without credentials.
 * Any failure counts as not critical: the update then waits for the user.
 */
export async function fetchIsCritical(
  apiBaseUrl: string,
  fetchImpl: typeof fetch = fetch,
): Promise<boolean> {
  try {
    const response = await fetchImpl(`${apiBaseUrl}/releases/latest`, {
      credentials: 'omit',
      headers: { Accept: 'application/json' },
    });
    if (!response.ok) return false;
    const body: unknown = await response.json();
    return typeof body === 'object' && body !== null && 'is_critical' in body
      ? body.is_critical === true
      : false;
  } catch {
    return false;
  }
}
