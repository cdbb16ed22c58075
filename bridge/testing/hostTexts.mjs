// The host's own texts for calls it refuses, shared by the fake host and the journeys that check
// the real one, so the two cannot drift apart.

/** A command the permission table does not grant, or that the host does not know. */
export const notAllowed = (command) =>
  `${command} not allowed. Permissions associated with this command: none`;
