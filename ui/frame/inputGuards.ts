const ZOOMABLE_VIEWPORT = 'width=device-width, initial-scale=1.0, viewport-fit=cover';
const LOCKED_VIEWPORT = `${ZOOMABLE_VIEWPORT}, maximum-scale=1, user-scalable=no`;

/** Keys whose browser action (reload, print, find, zoom, view source…) the page never wants. */
const BLOCKED_KEYS = new Set(['f5', 'f7', 'f3']);
const BLOCKED_WITH_MODIFIER = new Set(['r', 'p', 'f', 'g', 'u', 's', 'j', '=', '+', '-', '0']);

const TEXT_INPUT_TYPES = new Set(['text', 'search', 'email', 'url', 'tel', 'password', 'number']);

let viewport: HTMLMetaElement | null = null;

function setViewport(content: string): void {
  viewport?.setAttribute('content', content);
}

/** A text field or editable region, where keys belong to the text. */
function isEditable(target: EventTarget | null): boolean {
  if (!(target instanceof HTMLElement)) return false;
  if (target instanceof HTMLTextAreaElement || target.isContentEditable) return true;
  return target instanceof HTMLInputElement && TEXT_INPUT_TYPES.has(target.type);
}

function hasSelectedText(): boolean {
  return (window.getSelection()?.toString() ?? '') !== '';
}

function onContextMenu(event: MouseEvent): void {
  if (!isEditable(event.target) && !hasSelectedText()) event.preventDefault();
}

function onKeyDown(event: KeyboardEvent): void {
  const key = event.key.toLowerCase();
  if (
    BLOCKED_KEYS.has(key) ||
    ((event.ctrlKey || event.metaKey) && BLOCKED_WITH_MODIFIER.has(key))
  ) {
    event.preventDefault();
  }
}

function onWheel(event: WheelEvent): void {
  if (event.ctrlKey) event.preventDefault();
}

/**
 * Locks the page zoom and cancels the web view's own shortcuts, context menu and ctrl-wheel
 * zoom. Runs once at start-up, before the first screen.
 */
export function installInputGuards(): void {
  viewport = document.querySelector<HTMLMetaElement>('meta[name="viewport"]');
  setViewport(LOCKED_VIEWPORT);
  window.addEventListener('contextmenu', onContextMenu);
  window.addEventListener('keydown', onKeyDown);
  window.addEventListener('wheel', onWheel, { passive: false });
}

/** Lets the user pinch-zoom the page; gives back the operation that locks it again. */
export function allowPageZoom(): () => void {
  setViewport(ZOOMABLE_VIEWPORT);
  return () => setViewport(LOCKED_VIEWPORT);
}
