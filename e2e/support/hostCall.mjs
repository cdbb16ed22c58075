/**
 * A WebDriver async script that calls the host as the interface does, with arguments (command,
 * args): answers the reply's page text, "j" and the JSON result, "b" and the bytes in base64, or
 * "e" and the failure's text as a JSON string.
 */
export const HOST_CALL = `
  const [command, args, done] = [arguments[0], arguments[1], arguments[arguments.length - 1]];
  window.__sorvaniCall(command, JSON.stringify(args)).then(done, (e) => done('failed ' + e));
`;
