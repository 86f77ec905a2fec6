import { HashRouter } from 'react-router-dom';
import { AppRoutes } from './shell/routes';

/** The whole interface: hash routes over the restored session store. */
export function App() {
  return (
    <HashRouter>
      <AppRoutes />
    </HashRouter>
  );
}
