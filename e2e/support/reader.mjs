// The chapter reader as the journeys look at it.

/**
 * Where each page of the reader stands against the scroll area: its top and bottom in pixels
 * below the area's top edge, and whether its picture has arrived.
 */
export const pageBoxes = (driver) =>
  driver.executeScript(`
    const area = document.querySelector('main').getBoundingClientRect();
    return [...document.querySelectorAll('[data-page-index]')].map((page) => {
      const box = page.getBoundingClientRect();
      const img = page.querySelector('img');
      return { top: box.top - area.top, bottom: box.bottom - area.top,
               loaded: !!img && img.complete && img.naturalWidth > 0 };
    });`);
