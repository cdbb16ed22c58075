#pragma once

#include <string>

#include "identity.hpp"

// Scripts the host adds to the top document before the page's own code runs. Each is a function
// of `host`, the command scheme's address, through which it reaches the host as the interface
// does.
namespace sorvani::app {

// The script that runs `function` with the command scheme's address.
inline std::string page_script(const char* function) {
  return std::string(function) + "('" + kCommandOrigin + "/');";
}

// The page's notification object, routed to the host; permission reads "granted" at once.
inline constexpr const char* kNotificationScript = R"js(((host) => {
  const call = (command, args) =>
    fetch(host + command, { method: 'POST', body: JSON.stringify(args) });
  class HostNotification extends EventTarget {
    constructor(title, options = {}) {
      super();
      this.title = String(title);
      this.body = options.body == null ? '' : String(options.body);
      call('notification.notify', { title: this.title, body: this.body }).catch(() => {});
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
inline constexpr const char* kLinkClickScript = R"js(((host) => {
  const SCHEMES = ['http:', 'https:', 'mailto:', 'tel:'];
  window.addEventListener('click', (event) => {
    if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) return;
    const link = event.target instanceof Element ? event.target.closest('a[href]') : null;
    if (!link) return;
    const url = new URL(link.href, document.baseURI);
    if (!SCHEMES.includes(url.protocol)) return;
    if (link.target !== '_blank' && !event.ctrlKey && !event.shiftKey) return;
    event.preventDefault();
    fetch(host + 'opener.openUrl', {
      method: 'POST',
      body: JSON.stringify({ url: url.href }),
    }).catch(() => {});
  });
}))js";

// alert, confirm and prompt become host message dialogs, which the permission table does not
// grant.
inline constexpr const char* kMessageDialogScript = R"js(((host) => {
  const dialog = (command) => async (message) => {
    const answer = await fetch(host + command, {
      method: 'POST',
      body: JSON.stringify({ message: message == null ? '' : String(message) }),
    });
    const result = await answer.json();
    if (!answer.ok) throw new Error(result);
    return result;
  };
  window.alert = dialog('dialog.message');
  window.confirm = dialog('dialog.confirm');
  window.prompt = dialog('dialog.prompt');
}))js";

}  // namespace sorvani::app
