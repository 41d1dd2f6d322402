// Flota owns what the views share about the machines: the columns of the machine table resolved
// from the contract, which machines are active or silent, the renames and duplicates by machine,
// and a machine found by its name, and a machine's name as the button that opens its history.
const Flota = (function () {
  function crear(d) {
    const T = d.textos;
    const E = d.columnas("equipos", ["nombre", "fabricante", "modelo", "cpu", "memoria", "memoriaBytes", "modulos", "disco",
      "discoBytes", "discos", "usuario", "persona", "marca", "primera", "ultima", "ejecuciones"]);
    const N = E.filas;
    const ahora = d.ahora;
    const diasSinReportar = d.diasSinReportar;
    const diasDe = (i) => Math.floor((ahora - Formatos.segundos(E.ultima[i])) / Formatos.DIA);
    const activo = (i) => diasDe(i) <= diasSinReportar;

    const renombres = d.columnas("renombres", ["anterior", "nuevo", "dias"]);
    const duplicados = d.columnas("duplicados", ["a", "b"]);
    const siguienteDe = new Map();
    const anteriorDe = new Map();
    for (let k = 0; k < renombres.filas; k++) {
      siguienteDe.set(renombres.anterior[k], k);
      anteriorDe.set(renombres.nuevo[k], k);
    }
    const duplicadosDe = new Map();
    for (let k = 0; k < duplicados.filas; k++) {
      for (const [x, y] of [[duplicados.a[k], duplicados.b[k]], [duplicados.b[k], duplicados.a[k]]]) {
        if (!duplicadosDe.has(x)) duplicadosDe.set(x, []);
        duplicadosDe.get(x).push(y);
      }
    }

    const planoDe = Busqueda.plegador(T);
    let nombres = null;
    // The machine of that name: the same text, else the same folded text; null if none.
    function llamado(nombre) {
      if (!nombres) {
        nombres = new Map();
        for (let i = 0; i < N; i++) {
          const t = T[E.nombre[i]];
          if (!nombres.has(t)) nombres.set(t, i);
        }
      }
      if (nombres.has(nombre)) return nombres.get(nombre);
      const buscado = Formatos.plano(nombre);
      for (let i = 0; i < N; i++) if (planoDe(E.nombre[i]) === buscado) return i;
      return null;
    }

    return {
      T: T, E: E, N: N, ahora: ahora, diasSinReportar: diasSinReportar, diasDe: diasDe, activo: activo,
      renombres: renombres, duplicados: duplicados, siguienteDe: siguienteDe, anteriorDe: anteriorDe,
      duplicadosDe: duplicadosDe, planoDe: planoDe, llamado: llamado,
      nombre: (i) => T[E.nombre[i]],
      tamano: Formatos.tamanoEn(d.unidades),
      boton: (i) => Dom.botonEquipo(T[E.nombre[i]], i),
    };
  }
  return { crear: crear };
})();
