import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import './theme/app.css';

function Placeholder() {
  return <main className="placeholder">Sorvani</main>;
}

createRoot(document.getElementById('root')!).render(
  <StrictMode>
    <Placeholder />
  </StrictMode>,
);
