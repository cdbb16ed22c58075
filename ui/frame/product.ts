export const PRODUCT_NAME = 'Sorvani';
