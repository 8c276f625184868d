import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import '../../assets/styles/global.css';
import { ServiceStatusScreen } from '../health/ServiceStatusScreen';

const container = document.getElementById('root');
if (!container) throw new Error('The entry page has no #root element');

createRoot(container).render(
  <StrictMode>
    <ServiceStatusScreen />
  </StrictMode>,
);
