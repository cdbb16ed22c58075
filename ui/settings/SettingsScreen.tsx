import { BackupPanel } from './BackupPanel.tsx';
import { DonatePanel } from './DonatePanel.tsx';
import { DownloadsPanel } from './DownloadsPanel.tsx';
import { PlaybackPanel } from './PlaybackPanel.tsx';
import { QualityPanel } from './QualityPanel.tsx';
import { RejectedLibraryPanel } from './RejectedLibraryPanel.tsx';
import { SourceStatusPanel } from './SourceStatusPanel.tsx';
import { UpdatePanel } from './UpdatePanel.tsx';

/** What the user can set or do outside browsing. */
export function SettingsScreen() {
  return (
    <>
      <h1 className="page-title">Pengaturan</h1>
      <div className="settings-grid">
        <RejectedLibraryPanel />
        <QualityPanel />
        <PlaybackPanel />
        <DownloadsPanel />
        <BackupPanel />
        <UpdatePanel />
        <DonatePanel />
        <SourceStatusPanel />
      </div>
    </>
  );
}
