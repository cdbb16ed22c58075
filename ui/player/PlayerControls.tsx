import {
  useCallback,
  type ChangeEvent,
  type CSSProperties,
  type KeyboardEvent,
  type RefObject,
} from 'react';
import { Maximize, Minimize, Pause, Play, Volume2, VolumeX } from 'lucide-react';
import { clockText } from '../components/index.ts';
import { ControlButton } from './ControlButton.tsx';
import { ControlMenu } from './ControlMenu.tsx';
import { toggleFullscreen, useIsFullscreen } from './fullscreen.ts';
import { SEEK_STEP, seekBy, togglePlay } from './media.ts';
import { usePlayerBox } from './PlayerBox.tsx';
import { ShortcutHelp } from './ShortcutHelp.tsx';
import type { MediaState } from './useMediaState.ts';

/** The speeds the speed menu offers. */
export const PLAYBACK_RATES = [0.5, 0.75, 1, 1.25, 1.5, 2];

const rateLabel = (rate: number) => `${new Intl.NumberFormat('id').format(rate)}×`;

/** One quality of the server that plays: the server of the same name in that quality. */
export interface QualityChoice {
  quality: string;
  current: boolean;
  choose: () => void;
}

/** The popover of the bar that is open; one at a time. */
export type OpenPopover = 'speed' | 'quality' | 'help' | null;

interface PlayerControlsProps {
  media: RefObject<HTMLVideoElement | null>;
  state: MediaState;
  /** Reads the media's state at once, after a change it reports later. */
  refresh: () => void;
  /** The qualities to switch between; fewer than two leave the quality menu out. */
  qualities: readonly QualityChoice[];
  popover: OpenPopover;
  /** Opens a popover, or closes the open one with null; kept the same from render to render. */
  onPopover: (popover: OpenPopover) => void;
}

/**
 * The player's own control bar: play and pause, the position with its time, volume and mute,
 * speed, quality, the shortcut list and full screen of the player box. Every control is a button,
 * slider or menu that the keyboard reaches and that keeps its own keys.
 */
export function PlayerControls(props: PlayerControlsProps) {
  const { media, state, refresh, qualities, popover, onPopover } = props;
  const box = usePlayerBox()?.box ?? null;
  const video = () => media.current;

  const seekTo = (event: ChangeEvent<HTMLInputElement>) => {
    const element = video();
    if (!element) return;
    element.currentTime = Number(event.currentTarget.value);
    refresh();
  };

  const seekByKey = (event: KeyboardEvent<HTMLInputElement>) => {
    const step = { ArrowLeft: -1, ArrowDown: -1, ArrowRight: 1, ArrowUp: 1 }[event.key];
    const element = video();
    if (step === undefined || !element) return;
    event.preventDefault();
    seekBy(element, step * SEEK_STEP);
    refresh();
  };

  const silent = state.muted || state.volume === 0;
  const toggleMute = () => {
    const element = video();
    if (!element) return;
    if (silent) {
      element.muted = false;
      if (element.volume === 0) element.volume = 1;
    } else {
      element.muted = true;
    }
  };

  const setVolume = (event: ChangeEvent<HTMLInputElement>) => {
    const element = video();
    if (!element) return;
    const volume = Number(event.currentTarget.value);
    element.volume = volume;
    element.muted = volume === 0;
  };

  const played = state.duration > 0 ? (state.currentTime / state.duration) * 100 : 0;
  const shownVolume = silent ? 0 : state.volume;
  const currentQuality = qualities.find((choice) => choice.current)?.quality ?? '';
  const closePopover = useCallback(() => onPopover(null), [onPopover]);
  const toggle = (which: OpenPopover) => () => onPopover(popover === which ? null : which);

  return (
    <div className="player-controls">
      <input
        type="range"
        className="player-slider player-seek"
        aria-label="Posisi"
        aria-valuetext={`${clockText(state.currentTime)} dari ${clockText(state.duration)}`}
        min={0}
        max={state.duration}
        step="any"
        value={Math.min(state.currentTime, state.duration)}
        disabled={state.duration === 0}
        style={{ '--fill': `${played}%` } as CSSProperties}
        onChange={seekTo}
        onKeyDown={seekByKey}
      />
      <div className="player-bar">
        <ControlButton
          aria-label={state.paused ? 'Putar' : 'Jeda'}
          onClick={() => {
            const element = video();
            if (element) togglePlay(element);
          }}
        >
          {state.paused ? (
            <Play size={20} fill="currentColor" aria-hidden="true" />
          ) : (
            <Pause size={20} fill="currentColor" aria-hidden="true" />
          )}
        </ControlButton>
        <div className="player-volume">
          <ControlButton aria-label={silent ? 'Bunyikan' : 'Bisukan'} onClick={toggleMute}>
            {silent ? (
              <VolumeX size={20} aria-hidden="true" />
            ) : (
              <Volume2 size={20} aria-hidden="true" />
            )}
          </ControlButton>
          <input
            type="range"
            className="player-slider player-volume-slider"
            aria-label="Volume"
            aria-valuetext={`${Math.round(shownVolume * 100)}%`}
            min={0}
            max={1}
            step={0.05}
            value={shownVolume}
            style={{ '--fill': `${shownVolume * 100}%` } as CSSProperties}
            onChange={setVolume}
          />
        </div>
        <span className="player-time" aria-hidden="true">
          {clockText(state.currentTime)} / {clockText(state.duration)}
        </span>
        <span className="player-bar-gap" />
        <ControlMenu
          name="Kecepatan"
          face={rateLabel(state.playbackRate)}
          options={PLAYBACK_RATES.map((rate) => ({ value: String(rate), label: rateLabel(rate) }))}
          value={String(state.playbackRate)}
          onChoose={(rate) => {
            const element = video();
            if (element) element.playbackRate = Number(rate);
          }}
          open={popover === 'speed'}
          onToggle={toggle('speed')}
          onClose={closePopover}
        />
        {qualities.length > 1 ? (
          <ControlMenu
            name="Kualitas"
            face={currentQuality}
            options={qualities.map(({ quality }) => ({ value: quality, label: quality }))}
            value={currentQuality}
            onChoose={(quality) => qualities.find((choice) => choice.quality === quality)?.choose()}
            open={popover === 'quality'}
            onToggle={toggle('quality')}
            onClose={closePopover}
          />
        ) : null}
        <ShortcutHelp open={popover === 'help'} onToggle={toggle('help')} onClose={closePopover} />
        {box ? <FullscreenButton box={box} /> : null}
      </div>
    </div>
  );
}

function FullscreenButton({ box }: { box: RefObject<HTMLDivElement | null> }) {
  const full = useIsFullscreen(box);
  return (
    <ControlButton
      aria-label={full ? 'Keluar dari layar penuh' : 'Layar penuh'}
      onClick={() => toggleFullscreen(box.current)}
    >
      {full ? <Minimize size={20} aria-hidden="true" /> : <Maximize size={20} aria-hidden="true" />}
    </ControlButton>
  );
}
