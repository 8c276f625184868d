import { isImagePhoto } from './environment-types';

export interface EnvironmentIconProps {
  readonly photo: string;
  readonly color: string;
  readonly className?: string;
}

/** An environment's or a section's icon: its image, its emoji, else a dot in its colour. */
export function EnvironmentIcon({ photo, color, className = 'size-5' }: EnvironmentIconProps) {
  if (photo !== '' && isImagePhoto(photo)) {
    return <img src={photo} alt="" className={`${className} rounded object-cover`} />;
  }
  if (photo !== '') {
    return (
      <span aria-hidden="true" className={`${className} inline-flex items-center justify-center`}>
        {photo}
      </span>
    );
  }
  return (
    <span aria-hidden="true" className={`${className} inline-flex items-center justify-center`}>
      <span
        className="size-3 rounded-full ring-1 ring-zinc-900/10"
        style={{ backgroundColor: color || '#a1a1aa' }}
      />
    </span>
  );
}
