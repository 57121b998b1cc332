// Session: sign-in, sign-out and the account record every boot loads.
import { httpError } from '../lib/http.js';
import { wallClock } from '../seed/20-shell.js';
import { accountByLogin, managerRecord, mintToken, ownerOf, passwordMatches, revokeTokens, statsFor } from '../lib/accounts.js';

function ownedBy(list, owner) {
  return (Array.isArray(list) ? list : []).filter((item) => item.owner_id === owner.id);
}

export function register(app) {
  app.post(
    '/api/v1/auth/login',
    ({ body, store, now }) => {
      const username = typeof body.username === 'string' ? body.username.trim() : '';
      const password = typeof body.password === 'string' ? body.password : '';
      if (!username || !password) throw httpError(400, 'اكتب اسم المستخدم وكلمة المرور', 'MISSING_FIELDS');
      const account = accountByLogin(store, username);
      if (!account || !passwordMatches(account, password)) {
        throw httpError(401, 'اسم المستخدم أو كلمة المرور غلط', 'BAD_CREDENTIALS');
      }
      if (account.disabled) throw httpError(403, 'الحساب ده موقوف، كلّم صاحب المكان', 'ACCOUNT_DISABLED');
      account.last_login_at = wallClock(now());
      return { token: mintToken(store, account, { test: app.test }) };
    },
    { auth: false },
  );

  app.post('/api/v1/auth/logout', ({ store, token }) => {
    revokeTokens(store, { token });
    return {};
  });

  app.get('/api/v1/me', async ({ account, store, now }) => {
    const owner = ownerOf(store, account);
    const answer = {
      manager: managerRecord(store, account),
      stats: statsFor(store, account),
      packages: ownedBy(store.packages, owner).map(({ owner_id, ...pkg }) => pkg),
      routers: ownedBy(store.routers, owner).map(({ owner_id, ...router }) => router),
    };
    for (const hook of app.meHooks) await hook({ account, owner, store, now, answer });
    return answer;
  });
}
