#pragma once

// Scripts the host adds to the top document before the page's own code runs. Each is a function
// of `call`, the shell's page call function, through which it reaches the host as the interface
// does.
namespace sorvani::app {

// The page's notification object, routed to the host; permission reads "granted" at once.
inline constexpr const char* kNotificationScript = R"js(((call) => {
  class HostNotification extends EventTarget {
    constructor(title, options = {}) {
      super();
      this.title = String(title);
      this.body = options.body == null ? '' : String(options.body);
      call('notification.notify', JSON.stringify({ title: this.title, body: this.body }));
    }
    close() {}
    static get permission() { return 'granted'; }
    static requestPermission(callback) {
      if (typeof callback === 'function') callback('granted');
      return Promise.resolve('granted');
    }
  }
  Object.defineProperty(window, 'Notification', { value: HostNotification, configurable: true });
}))js";

// Links that would open a new window, or that are clicked with Ctrl or Shift, go to the
// desktop's default handler instead of the page.
inline constexpr const char* kLinkClickScript = R"js(((call) => {
  const SCHEMES = ['http:', 'https:', 'mailto:', 'tel:'];
  window.addEventListener('click', (event) => {
    if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) return;
    const link = event.target instanceof Element ? event.target.closest('a[href]') : null;
    if (!link) return;
    const url = new URL(link.href, document.baseURI);
    if (!SCHEMES.includes(url.protocol)) return;
    if (link.target !== '_blank' && !event.ctrlKey && !event.shiftKey) return;
    event.preventDefault();
    call('opener.openUrl', JSON.stringify({ url: url.href }));
  });
}))js";

// alert, confirm and prompt become host message dialogs, which the permission table does not
// grant.
inline constexpr const char* kMessageDialogScript = R"js(((call) => {
  const dialog = (command) => async (message) => {
    const reply = await call(command, JSON.stringify({ message: message == null ? '' : String(message) }));
    if (reply[0] === 'j') return JSON.parse(reply.slice(1));
    throw new Error(reply[0] === 'e' ? JSON.parse(reply.slice(1)) : reply.slice(1));
  };
  window.alert = dialog('dialog.message');
  window.confirm = dialog('dialog.confirm');
  window.prompt = dialog('dialog.prompt');
}))js";

}  // namespace sorvani::app
