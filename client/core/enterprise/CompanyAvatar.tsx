import { companyLogo, companyMonogram, type Company } from './enterprise-types';

/** A company's logo, or its letter on its colour. */
export function CompanyAvatar({
  company,
  className = 'size-8',
}: {
  readonly company: Company;
  readonly className?: string;
}) {
  const logo = companyLogo(company);
  if (logo) {
    return <img src={logo} alt="" className={`${className} shrink-0 rounded-lg object-cover`} />;
  }
  const { letter, color } = companyMonogram(company);
  return (
    <span
      aria-hidden="true"
      style={{ backgroundColor: color }}
      className={`${className} inline-flex shrink-0 items-center justify-center rounded-lg text-sm font-semibold text-white`}
    >
      {letter}
    </span>
  );
}
