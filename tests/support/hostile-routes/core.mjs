// Routes of the web core for the hostile sweep: the boot itself, signed in
// as the hostile owner and the hostile staff member.
export const routes = [
  { hash: '' },
  { hash: '', username: 'hostile-staff' },
];
