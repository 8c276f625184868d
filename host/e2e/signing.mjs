// Update signing for the tests: key pairs and detached signatures made with minisign.
import { execFileSync } from 'node:child_process';
import { join } from 'node:path';

// A key pair without a password in `dir`: the paths of its public and secret key files.
export function minisignKeyPair(dir, name) {
  const pub = join(dir, `${name}.pub`);
  const key = join(dir, `${name}.key`);
  execFileSync('minisign', ['-G', '-W', '-p', pub, '-s', key], { stdio: 'ignore' });
  return { pub, key };
}

// Signs `file` with the secret key `key` into the signature file `out`; answers `out`.
export function signFile(file, key, out) {
  execFileSync('minisign', ['-S', '-s', key, '-m', file, '-x', out], { stdio: 'ignore' });
  return out;
}
