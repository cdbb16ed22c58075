export function notAllowed(command: string): string;
