import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { QueryClientProvider } from '@tanstack/react-query';
import { createBrowserRouter } from 'react-router';
import { RouterProvider } from 'react-router/dom';
import { createQueryClient, refreshSourcesAndInvalidate } from '../engine/queryClient.ts';
import { loadSourceRegistry } from '../engine/registry.ts';
import { loadLibrary } from '../library/index.ts';
import { startExternalPlayerSessions } from '../services/externalPlayerSessions.ts';
import { appRoutes } from './frame/routes.tsx';
import { installInputGuards } from './frame/inputGuards.ts';
import { followListenersWhenDriven, offerSessionCounts } from './frame/sessionCounts.ts';
import './theme/app.css';

followListenersWhenDriven();
await loadLibrary();
void startExternalPlayerSessions();
installInputGuards();
const queryClient = createQueryClient();
offerSessionCounts(queryClient);
loadSourceRegistry();
void refreshSourcesAndInvalidate(queryClient);
const router = createBrowserRouter(appRoutes);

createRoot(document.getElementById('root')!).render(
  <StrictMode>
    <QueryClientProvider client={queryClient}>
      <RouterProvider router={router} />
    </QueryClientProvider>
  </StrictMode>,
);
