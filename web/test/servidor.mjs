// A static file server for the page's tests, on the loopback only, serving
// the package folder (the page imports the package from ../index.js), or
// another one given.
import { createServer } from 'node:http';
import { readFile } from 'node:fs/promises';
import { extname, join, normalize, sep } from 'node:path';
import { fileURLToPath } from 'node:url';

const pacote = fileURLToPath(new URL('..', import.meta.url));
const tipos = {
  '.html': 'text/html; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
};

export async function abreServidor(raiz = pacote) {
  raiz = normalize(raiz + sep);
  // What was served, for a measure of a page's load: every request, the
  // bytes of each body sent.
  const servidos = [];
  const servidor = createServer(async (req, res) => {
    const caminho = normalize(join(raiz, decodeURIComponent(new URL(req.url, 'http://x').pathname)));
    if (!caminho.startsWith(raiz) || caminho.includes(`${sep}node_modules${sep}`) || req.method !== 'GET') {
      res.writeHead(404).end();
      return;
    }
    try {
      const corpo = await readFile(caminho);
      servidos.push({ caminho: req.url, bytes: corpo.length });
      res.writeHead(200, { 'content-type': tipos[extname(caminho)] ?? 'application/octet-stream' }).end(corpo);
    } catch {
      res.writeHead(404).end();
    }
  });
  await new Promise((ok) => servidor.listen(0, '127.0.0.1', ok));
  return {
    url: `http://127.0.0.1:${servidor.address().port}`,
    servidos,
    fecha: () => new Promise((ok) => servidor.close(ok)),
  };
}
