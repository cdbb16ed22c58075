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
