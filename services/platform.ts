/** True inside the mobile host, whose web view names Android in its user agent. */
export function isMobileHost(): boolean {
  return /android/i.test(navigator.userAgent);
}
