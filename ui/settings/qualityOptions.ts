/** The preferred video qualities the user can choose, in the order their chips appear. */
export const QUALITY_OPTIONS: readonly { value: number | null; label: string }[] = [
  { value: null, label: 'Otomatis (tertinggi)' },
  { value: 720, label: '720p' },
  { value: 480, label: '480p' },
  { value: 360, label: '360p (hemat kuota)' },
];
