import { PRODUCT_NAME } from './product.ts';

/** The product's initial on an accent square. */
export function LogoMark() {
  return (
    <span className="logo-mark" aria-hidden="true">
      {PRODUCT_NAME.charAt(0)}
    </span>
  );
}
