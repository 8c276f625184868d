import { apiClient } from '../api/main-api-client';
import { languageFromAnswer, themeFromAnswer } from '../localisation/language';

/** View styles of the per-company layout map. */
export type ViewStyle = 'my_calendar_style' | 'my_tasks_style' | 'my_notes_style' | 'chats_style';
export type PanelSize = 'sidebar' | 'modal' | 'full';
export type LayoutPreferences = Partial<Record<string, { card_painel_size?: PanelSize }>>;

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

/** The user's settings kept on the service, so that they follow the user across devices. */
export const preferencesService = {
  async fetchLanguage(): Promise<string> {
    const response = await apiClient.get('/user-language');
    return languageFromAnswer(response.data);
  },
  async saveLanguage(language: string): Promise<void> {
    await apiClient.post('/user-language', { language });
  },
  async fetchTheme(): Promise<string> {
    const response = await apiClient.get('/user-theme');
    return themeFromAnswer(response.data);
  },
  async saveTheme(theme: string): Promise<void> {
    await apiClient.post('/user-theme', { theme });
  },
  async fetchLayout(): Promise<LayoutPreferences> {
    const response = await apiClient.get('enterprise/preferences');
    const body: unknown = response.data;
    const map = isRecord(body) && isRecord(body.data) ? body.data : body;
    return isRecord(map) ? (map as LayoutPreferences) : {};
  },
  async saveLayout(layout: LayoutPreferences): Promise<void> {
    await apiClient.put('enterprise/preferences', layout);
  },
};
