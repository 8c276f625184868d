import type { MemberUser } from './member-types';

/** A person's photo, else the company's letter and colour for him. */
export function MemberAvatar({ user }: { readonly user: MemberUser }) {
  if (user.profile_photo_path) {
    return (
      <img
        src={user.profile_photo_path}
        alt=""
        className="size-8 shrink-0 rounded-full object-cover"
      />
    );
  }
  const letter = (user.color_icon_enterprise?.letter ?? user.name.trim().charAt(0)) || '?';
  return (
    <span
      aria-hidden="true"
      className="inline-flex size-8 shrink-0 items-center justify-center rounded-full text-sm font-semibold text-white"
      style={{ backgroundColor: user.color_icon_enterprise?.color ?? '#52525b' }}
    >
      {letter.toUpperCase()}
    </span>
  );
}
