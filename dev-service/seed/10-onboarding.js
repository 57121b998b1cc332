// The setup wizard's records: which router each owner registered and the key
// of its setup script. Empty on every reset; `newbie` is the seed owner who
// has not finished setup.
export function seed(store) {
  store.onboarding = [];
  store.onboardingSeq = 0;
}

export const scenarios = {
  // The hostile owner on the wizard: its names reach the welcome step.
  'hostile-unfinished'(store) {
    const account = store.accounts.find((a) => a.username === 'hostile');
    if (account) account.setup_completed = false;
  },
};
