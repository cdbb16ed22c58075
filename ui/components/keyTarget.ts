/**
 * Elements whose keys are their own while they or something inside them has focus: Space
 * presses a button, arrows move a radio group or a menu, a field takes the letters.
 */
const OWN_KEYS = [
  'a[href]',
  'button',
  'input',
  'select',
  'textarea',
  'summary',
  'dialog',
  '[contenteditable]:not([contenteditable="false"])',
  ...[
    'button',
    'link',
    'checkbox',
    'radio',
    'switch',
    'tab',
    'slider',
    'spinbutton',
    'textbox',
    'combobox',
    'listbox',
    'option',
    'menu',
    'menubar',
    'menuitem',
    'menuitemcheckbox',
    'menuitemradio',
    'dialog',
    'alertdialog',
  ].map((role) => `[role="${role}"]`),
].join(',');

/**
 * Whether a key belongs to a screen's shortcuts rather than to what has focus: no modifier, not
 * taken already, no dialog open, and focus on the page itself or inside `box` (the player, the
 * reader's area) but never on a control, which keeps its own keys there too.
 */
export function isShortcutKey(event: KeyboardEvent, box: HTMLElement | null): boolean {
  if (event.defaultPrevented || event.altKey || event.ctrlKey || event.metaKey) return false;
  if (document.querySelector('dialog[open]')) return false;
  const target = event.target;
  if (target === document.body || target === document.documentElement) return true;
  if (!(target instanceof Element) || target.closest(OWN_KEYS)) return false;
  return box !== null && box.contains(target);
}

/** Fields that take typed text, where a typed key is never a shortcut. */
const TEXT_ENTRY = 'input, textarea, select, [contenteditable]:not([contenteditable="false"])';

/**
 * Whether a key asks for the search field: Ctrl+K anywhere, or "/" while no field takes the
 * typing; never while a dialog is open.
 */
export function isSearchKey(event: KeyboardEvent): boolean {
  if (event.defaultPrevented || document.querySelector('dialog[open]')) return false;
  if (event.ctrlKey && !event.altKey && !event.metaKey && event.key.toLowerCase() === 'k') {
    return true;
  }
  if (event.key !== '/' || event.ctrlKey || event.altKey || event.metaKey) return false;
  return !(event.target instanceof Element && event.target.closest(TEXT_ENTRY));
}
