import { invoke, invokeBytes } from './ipc.ts';

/** Reads a file the user picked in a dialog this run, as bytes. */
export function readTextFile(path: string): Promise<Uint8Array> {
  return invokeBytes('fs.readTextFile', { path });
}

/** Writes text as UTF-8 to a file the user picked in a dialog this run. */
export function writeTextFile(path: string, text: string): Promise<void> {
  return invoke('fs.writeTextFile', { path, text });
}
