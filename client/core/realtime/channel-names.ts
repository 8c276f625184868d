/** Channel names of the realtime service; ids are written in decimal. */
type Id = number | string;

export const userChannel = (userId: Id) => `private-user.${String(userId)}`;
export const companyChannel = (companyId: Id) => `private-enterprise.${String(companyId)}`;
export const companyPresenceChannel = (companyId: Id) => `presence-enterprise.${String(companyId)}`;
export const companyUserChannel = (companyId: Id, userId: Id) =>
  `${companyChannel(companyId)}.user.${String(userId)}`;
export const environmentChannel = (companyId: Id, environmentId: Id) =>
  `${companyChannel(companyId)}.environment.${String(environmentId)}`;
export const whatsAppConversationChannel = (companyId: Id, conversationId: Id) =>
  `${companyChannel(companyId)}.wp.${String(conversationId)}`;
export const notePresenceChannel = (companyId: Id, noteId: Id) =>
  `${companyPresenceChannel(companyId)}.note.${String(noteId)}`;
