import { Component, type ReactNode } from 'react';

interface AppErrorBoundaryState {
  failed: boolean;
}

/**
 * Replaces everything below it, frame included, by the error screen when rendering fails. The
 * screen stays until the document is loaded again.
 */
export class AppErrorBoundary extends Component<{ children: ReactNode }, AppErrorBoundaryState> {
  state: AppErrorBoundaryState = { failed: false };

  static getDerivedStateFromError(): AppErrorBoundaryState {
    return { failed: true };
  }

  render() {
    return this.state.failed ? <AppErrorScreen /> : this.props.children;
  }
}

function AppErrorScreen() {
  return (
    <div role="alert" className="app-error">
      <h1 className="page-title">Terjadi kesalahan</h1>
      <p className="app-error-text">
        Halaman ini gagal ditampilkan. Riwayat dan favoritmu tetap aman.
      </p>
      <button type="button" className="btn btn-primary" onClick={() => window.location.assign('/')}>
        Kembali ke beranda
      </button>
    </div>
  );
}
