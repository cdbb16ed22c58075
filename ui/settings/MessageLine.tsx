import type { BackupMessage } from '../../library/index.ts';

/** The outcome of a file action: an error as an alert, a success as a status; nothing when none. */
export function MessageLine({ message }: { message: BackupMessage | null }) {
  if (!message) return null;
  return message.kind === 'error' ? (
    <p role="alert" className="settings-message is-error">
      {message.text}
    </p>
  ) : (
    <p role="status" className="settings-message is-success">
      {message.text}
    </p>
  );
}
