// Values valid by a JSON schema of the service's API document, generated with fast-check: texts of visible
// characters in several scripts (lengths counted in characters, as the document counts them), numbers within
// their bounds (prices in whole paise), lists within their sizes, objects with their required members and
// some of the others. A member named in `fixed` takes that value instead (ids that must name real records).
import fc from 'fast-check';

/** A schema as the document writes it (the one loosely typed value here). */
// eslint-disable-next-line @typescript-eslint/no-explicit-any
export type Schema = any;

/** Characters of texts: Latin, Devanagari, Tamil, a currency sign and an emoji, all visible. */
const CHARACTERS = ['a', 'Z', '7', 'é', 'क', 'ष', 'ச', '€', '₹', '🍛', '-', '.'];

/** The schema `$ref` points at, within `document`. */
export function resolveRef(document: Schema, schema: Schema): Schema {
  let current = schema;
  while (current && typeof current.$ref === 'string') {
    current = current.$ref
      .replace(/^#\//, '')
      .split('/')
      .reduce((node: Schema, key: string) => node?.[key], document);
  }
  return current;
}

const DAY_MS = 24 * 60 * 60 * 1000;

function text(schema: Schema): fc.Arbitrary<string> {
  if (typeof schema.pattern === 'string') return fc.stringMatching(new RegExp(schema.pattern));
  // Times within ten days of now, as terminals send them.
  if (schema.format === 'date-time' || schema.format === 'date') {
    return fc.integer({ min: -10 * DAY_MS, max: 10 * DAY_MS }).map((offset) => {
      const iso = new Date(Date.now() + offset).toISOString();
      return schema.format === 'date' ? iso.slice(0, 10) : iso;
    });
  }
  const minLength = schema.minLength ?? 0;
  const maxLength = Math.min(schema.maxLength ?? 40, minLength + 200);
  return fc.array(fc.constantFrom(...CHARACTERS), { minLength, maxLength }).map((chars) => chars.join(''));
}

function number(schema: Schema, integer: boolean): fc.Arbitrary<number> {
  const low = Math.max(schema.minimum ?? (schema.exclusiveMinimum !== undefined ? schema.exclusiveMinimum + 1 : 0), -1e6);
  const high = Math.min(schema.maximum ?? 1e6, 1e9);
  if (integer) return fc.integer({ min: Math.ceil(low), max: Math.floor(high) });
  // Whole hundredths: prices are whole paise, percentages have two decimals at most.
  return fc.integer({ min: Math.ceil(low * 100), max: Math.floor(high * 100) }).map((hundredths) => hundredths / 100);
}

/** An arbitrary of the values valid by `schema`. */
export function arbitraryFromSchema(document: Schema, given: Schema, fixed: Record<string, unknown> = {}): fc.Arbitrary<unknown> {
  const schema = resolveRef(document, given) ?? {};
  if (Array.isArray(schema.enum)) return fc.constantFrom(...schema.enum);
  const types: string[] = Array.isArray(schema.type) ? schema.type.filter((t: string) => t !== 'null') : [schema.type];
  const type = types.includes('object') || schema.properties ? 'object' : types[0];
  switch (type) {
    case 'object': {
      const properties: Record<string, Schema> = schema.properties ?? {};
      const required: string[] = schema.required ?? [];
      const members: Record<string, fc.Arbitrary<unknown>> = {};
      for (const [name, member] of Object.entries(properties)) {
        members[name] = name in fixed ? fc.constant(fixed[name]) : arbitraryFromSchema(document, member, fixed);
      }
      return fc.record(members, { requiredKeys: required.filter((name) => name in members) }).map((value) => {
        // A member fixed as undefined is left out.
        const out: Record<string, unknown> = {};
        for (const [name, member] of Object.entries(value)) if (member !== undefined) out[name] = member;
        return out;
      });
    }
    case 'array':
      return fc.array(arbitraryFromSchema(document, schema.items ?? {}, fixed), {
        minLength: schema.minItems ?? 0,
        maxLength: Math.min(schema.maxItems ?? 5, 8),
      });
    case 'integer':
      return number(schema, true);
    case 'number':
      return number(schema, false);
    case 'boolean':
      return fc.boolean();
    default:
      return text(schema);
  }
}
