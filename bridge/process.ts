import { invoke } from './ipc.ts';

/** Ends the application and starts it again. */
export function relaunch(): Promise<void> {
  return invoke('process.restart');
}
