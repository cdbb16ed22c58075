// The player box's media element as the journeys read it.

/** How long a media pipeline may take to start, or to reach a place, on a busy machine. */
export const PLAYBACK_WAIT = 60000;

/** The box's video: its place, whether it plays, and its length; null while there is none. */
export const playerVideo = (driver) =>
  driver.executeScript(`
    const video = document.querySelector('.player-box video');
    return video && { time: video.currentTime, paused: video.paused, duration: video.duration };
  `);

/** Waits until the box's video satisfies `check`; the failure names the last state seen. */
export async function waitForVideo(driver, check, message) {
  let state;
  await driver.wait(
    async () => {
      state = await playerVideo(driver);
      return state && check(state);
    },
    PLAYBACK_WAIT,
    { toString: () => `${message}: ${JSON.stringify(state)}` },
  );
  return state;
}
