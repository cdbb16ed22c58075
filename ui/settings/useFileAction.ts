import { useState } from 'react';
import {
  backupMessage,
  type BackupMessage,
  type ExportBackupResult,
  type ImportBackupResult,
} from '../../library/index.ts';

/**
 * Runs file actions of a panel one at a time: `busy` while one runs, then the message line of its
 * outcome (none after a cancel). The message of the previous action is cleared when one starts.
 */
export function useFileAction() {
  const [busy, setBusy] = useState(false);
  const [message, setMessage] = useState<BackupMessage | null>(null);

  const run = async <Result extends ExportBackupResult | ImportBackupResult>(
    action: () => Promise<Result>,
  ): Promise<Result> => {
    setBusy(true);
    setMessage(null);
    try {
      const result = await action();
      setMessage(backupMessage(result));
      return result;
    } finally {
      setBusy(false);
    }
  };

  return { busy, message, run };
}
