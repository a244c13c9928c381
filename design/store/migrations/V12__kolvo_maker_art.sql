-- An unconfigured job brands as Kolvo, and each use of the shop's art picks
-- the logo or the lettermark. In a save from before then, blank shop art
-- (MAKER_LOGO, MAKER_LETTERMARK) was the built-in W logo for both: that
-- markup is written under the stock as each, from where every item that does
-- not set its own takes it. A blank value set by an item or the stock meant
-- the same as none, and goes. An item logo (LOGO and every key ending in
-- _LOGO) set to art of its own, or to none, says so with its choice of art
-- beside it (its key followed by _ART); left blank, it was the product's
-- pick, which the choice defaults to.

DELETE FROM param
    WHERE key IN ('MAKER_LOGO', 'MAKER_LETTERMARK') AND kind = 'text' AND trim(text_value) = ''
      AND set_id IN (SELECT param_set FROM item UNION SELECT stock_set FROM design);

-- The W logo: a letter W with flourishes, 271 mm square, six black paths.
CREATE TEMP TABLE w_logo AS SELECT
    '<svg xmlns="http://www.w3.org/2000/svg" width="271mm" height="271mm" viewBox="0 0 271 271">'
    || '<g fill="#000000" stroke="#000000" stroke-width="0.25" stroke-linecap="round" stroke-linejoin="round">'
    || '<path d="M34 58 C42 55 58 54 68 56 L110 204 L96 228 Z"/>'
    || '<path d="M96 228 L110 204 L134 122 L146 142 Z"/>'
    || '<path d="M134 122 L150 100 L186 204 L172 228 Z"/>'
    || '<path d="M172 228 L186 204 L218 58 C226 54 236 54 244 58 Z"/>'
    || '<path d="M34 58 C20 50 18 32 32 26 C46 20 60 30 56 44 C52 34 40 30 34 36 C28 42 30 52 34 58 Z"/>'
    || '<path d="M30 246 C90 262 180 262 246 238 C232 254 200 262 160 264 C110 266 62 260 30 246 Z"/>'
    || '</g></svg>' AS markup;

CREATE TEMP TABLE art_base AS
    SELECT stock_set AS set_id,
           (SELECT COALESCE(MAX(p.position), -1) FROM param p WHERE p.set_id = stock_set) AS top
    FROM design;

INSERT INTO param (set_id, key, position, kind, text_value)
    SELECT b.set_id, a.key, b.top + a.rank, 'text', (SELECT markup FROM w_logo)
    FROM art_base b, (SELECT 'MAKER_LOGO' AS key, 1 AS rank
                      UNION ALL SELECT 'MAKER_LETTERMARK', 2) a
    WHERE NOT EXISTS (SELECT 1 FROM param p WHERE p.set_id = b.set_id AND p.key = a.key);

-- Item logos with art of their own, or none, get their choice of art. The
-- key match is LIKE's, so without regard to ASCII case.
INSERT INTO param (set_id, key, position, kind, text_value)
    SELECT l.set_id, l.key || '_ART',
           (SELECT MAX(p.position) FROM param p WHERE p.set_id = l.set_id) + 1 + l.position,
           'text',
           CASE WHEN l.kind = 'text' AND lower(trim(l.text_value)) = 'none' THEN 'none' ELSE 'own' END
    FROM param l
    WHERE l.set_id IN (SELECT param_set FROM item)
      AND (l.key = 'LOGO' OR (l.key LIKE '%\_LOGO' ESCAPE '\' AND l.key <> 'MAKER_LOGO'))
      AND (l.kind = 'asset' OR (l.kind = 'text' AND trim(l.text_value) <> ''))
      AND NOT EXISTS (SELECT 1 FROM param a WHERE a.set_id = l.set_id AND a.key = l.key || '_ART');

DROP TABLE art_base;
DROP TABLE w_logo;
