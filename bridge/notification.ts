import { invoke } from './ipc.ts';

export function isPermissionGranted(): Promise<boolean> {
  return invoke('notification.isPermissionGranted');
}

export function requestPermission(): Promise<NotificationPermission> {
  return invoke('notification.requestPermission');
}
